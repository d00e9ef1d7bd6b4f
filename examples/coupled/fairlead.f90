! Coupling from Fortran: moves the fairlead of examples/coupled/fairlead.m
! through the C interface of libtarvo.so (module tarvo, fortran/tarvo.f90).
!
! The fairlead surges as x = 320 + 5 (1 - cos(2 pi 0.1 t)) m, starting at
! rest (see docs/coupling.md on impulsive starts); every coupling step of
! 0.1 s hands its position to tarvo and takes back the force that the
! fairlead exerts on the line (pointing out of the line, see tarvo.h),
! printed once per second. The results go to ./fairleadResults.
!
!     coupled_fairlead_f [INPUT] [END_TIME]
program fairlead
    use tarvo
    implicit none

    real(c_double), parameter :: pi = 3.14159265358979323846_c_double
    real(c_double), parameter :: dt = 0.1_c_double
    character(len=4096) :: input
    character(len=64) :: argument
    real(c_double) :: x(3), force(3), t, tPrev, tEnd
    integer(c_int) :: instance
    integer :: step, steps

    input = 'fairlead.m'
    if (command_argument_count() >= 1) call get_command_argument(1, input)
    tEnd = 20.0_c_double
    if (command_argument_count() >= 2) then
        call get_command_argument(2, argument)
        read (argument, *) tEnd
    end if
    steps = nint(tEnd / dt)

    call position(0.0_c_double, x)
    instance = tarvo_init(input, x, 0.0_c_double)
    print '(a8, 4a11)', 't [s]', 'Fx [kN]', 'Fy [kN]', 'Fz [kN]', '|F| [kN]'
    tPrev = 0.0_c_double
    do step = 1, steps
        t = step * dt
        call position(t, x)
        force = 0.0_c_double
        call tarvoSolveIndex(x, force, tPrev, t, instance)
        tPrev = t
        if (mod(step, 10) == 0 .or. step == steps) then
            print '(f8.2, 4f11.3)', t, force / 1.0e3_c_double, norm2(force) / 1.0e3_c_double
        end if
    end do
    call tarvoCloseIndex(instance)

contains

    ! Fairlead position [m] at time t [s].
    subroutine position(t, x)
        real(c_double), intent(in) :: t
        real(c_double), intent(out) :: x(3)
        x = [320.0_c_double + 5.0_c_double * (1.0_c_double - cos(2.0_c_double * pi * 0.1_c_double * t)), &
             0.0_c_double, -10.0_c_double]
    end subroutine position

end program fairlead
