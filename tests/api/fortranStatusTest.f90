! The Fortran module's status forms: an input error returns TARVO_ERROR with
! the message in hand, and the program goes on to the next call.
program fortranStatusTest
    use tarvo
    implicit none
    integer(c_int) :: status, instance
    real(c_double) :: x0(3) = [40.0d0, 0.0d0, -10.0d0]
    integer :: failures = 0

    status = tarvo_init_status("no-such-input.m", x0, 0.0d0, instance)
    call check(status == TARVO_ERROR .and. instance == -1, "a missing input is an error")
    call check(index(tarvo_last_error(), "Cannot find input file: no-such-input.m") > 0, &
               "the message names the input")

    status = tarvoCloseStatusIndex(12_c_int)
    call check(status == TARVO_ERROR, "closing an instance that is not open is an error")
    call check(tarvo_last_error() == "FATAL ERROR in tarvoClose: Tarvo instance number 12 " &
               // "is not open.", "the message of the latest error")

    if (failures > 0) stop 1

contains

    subroutine check(ok, what)
        logical, intent(in) :: ok
        character(len=*), intent(in) :: what
        if (.not. ok) then
            print *, "FAILED: ", what
            failures = failures + 1
        end if
    end subroutine check

end program fortranStatusTest
