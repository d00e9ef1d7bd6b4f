! Fortran interface to libtarvo.so (module tarvo), through ISO_C_BINDING.
!
! The C functions of tarvo.h are declared with their own names and argument
! lists; arrays are passed as assumed-size arrays of real(c_double), so any
! contiguous real(c_double) array (or array section) can be handed over.
! Units are SI; point arrays are point-major (x, y, z of each point).
!
! A file name passed to tarvoInit must end with c_null_char; tarvo_init does
! that and takes the number of input values from the size of x0.
!
! Errors. tarvoInit, tarvoSolve and the others end the process (exit status 1)
! on an error. The status forms (tarvoInitStatus, tarvoSolveStatus, ...,
! tarvo_init_status) return TARVO_OK (0) or TARVO_ERROR (1) instead; after an
! error the instance is closed with its result files finalised, and
! tarvo_last_error() returns the message.
!
! Compile this file together with the caller (module files depend on the
! compiler) and link with -ltarvo.
module tarvo
    use, intrinsic :: iso_c_binding, only: c_int, c_double, c_char, c_bool, c_null_char
    implicit none
    private

    public :: tarvoInit, tarvoSolve, tarvoSolveIndex, tarvoClose, tarvoCloseIndex
    public :: tarvoGetNumberOfPoints, tarvoGetNumberOfPointsIndex
    public :: tarvoGetPositions, tarvoGetPositionsIndex
    public :: tarvoSetFlow, tarvoSetFlowIndex, globalTarvoTestIndex
    public :: tarvoSolveWithVelocities, tarvoSolveWithVelocitiesIndex
    public :: tarvo_init, globalIsInitialised
    public :: c_int, c_double, c_bool
    public :: TARVO_OK, TARVO_ERROR
    public :: tarvoInitStatus, tarvoSolveStatus, tarvoSolveStatusIndex
    public :: tarvoCloseStatus, tarvoCloseStatusIndex
    public :: tarvoGetPositionsStatus, tarvoGetPositionsStatusIndex
    public :: tarvoSetFlowStatus, tarvoSetFlowStatusIndex, tarvoGetLastError
    public :: tarvo_init_status, tarvo_last_error

    ! Results of the status forms.
    integer(c_int), parameter :: TARVO_OK = 0, TARVO_ERROR = 1

    ! True once any instance was initialised.
    logical(c_bool), bind(C, name="globalIsInitialised") :: globalIsInitialised

    interface
        ! Creates an instance from inputFile (NUL-terminated) with n input
        ! values x0 at start time t0 [s]; returns the instance number.
        function tarvoInit(inputFile, n, x0, t0) bind(C, name="tarvoInit") result(instance)
            import :: c_int, c_double, c_char
            character(kind=c_char), dimension(*), intent(in) :: inputFile
            integer(c_int), value :: n
            real(c_double), dimension(*), intent(in) :: x0
            real(c_double), value :: t0
            integer(c_int) :: instance
        end function tarvoInit

        ! Advances instance 0 to coupling time t [s] with the input values X;
        ! F receives the output values (forces [N], moments [N m]).
        subroutine tarvoSolve(X, F, tPrev, t) bind(C, name="tarvoSolve")
            import :: c_double
            real(c_double), dimension(*), intent(in) :: X
            real(c_double), dimension(*), intent(inout) :: F
            real(c_double), value :: tPrev, t
        end subroutine tarvoSolve

        subroutine tarvoSolveIndex(X, F, tPrev, t, index) bind(C, name="tarvoSolveIndex")
            import :: c_double, c_int
            real(c_double), dimension(*), intent(in) :: X
            real(c_double), dimension(*), intent(inout) :: F
            real(c_double), value :: tPrev, t
            integer(c_int), value :: index
        end subroutine tarvoSolveIndex

        ! Closes the instance and finalises its result files.
        subroutine tarvoClose() bind(C, name="tarvoClose")
        end subroutine tarvoClose

        subroutine tarvoCloseIndex(index) bind(C, name="tarvoCloseIndex")
            import :: c_int
            integer(c_int), value :: index
        end subroutine tarvoCloseIndex

        ! Number of probe points, or -1 (with a warning) if not open.
        function tarvoGetNumberOfPoints() bind(C, name="tarvoGetNumberOfPoints") result(n)
            import :: c_int
            integer(c_int) :: n
        end function tarvoGetNumberOfPoints

        function tarvoGetNumberOfPointsIndex(index) &
            bind(C, name="tarvoGetNumberOfPointsIndex") result(n)
            import :: c_int
            integer(c_int), value :: index
            integer(c_int) :: n
        end function tarvoGetNumberOfPointsIndex

        ! Probe point positions [m], 3 per point, point-major.
        subroutine tarvoGetPositions(n, positions) bind(C, name="tarvoGetPositions")
            import :: c_int, c_double
            integer(c_int), value :: n
            real(c_double), dimension(*), intent(inout) :: positions
        end subroutine tarvoGetPositions

        subroutine tarvoGetPositionsIndex(n, positions, index) &
            bind(C, name="tarvoGetPositionsIndex")
            import :: c_int, c_double
            integer(c_int), value :: n
            real(c_double), dimension(*), intent(inout) :: positions
            integer(c_int), value :: index
        end subroutine tarvoGetPositionsIndex

        ! Fluid velocity [m/s] and acceleration [m/s^2] (3 per point) and
        ! density [kg/m^3] (1 per point) at the probe points at time t [s].
        subroutine tarvoSetFlow(n, velocity, acceleration, density, t) &
            bind(C, name="tarvoSetFlow")
            import :: c_int, c_double
            integer(c_int), value :: n
            real(c_double), dimension(*), intent(in) :: velocity, acceleration, density
            real(c_double), value :: t
        end subroutine tarvoSetFlow

        subroutine tarvoSetFlowIndex(n, velocity, acceleration, density, t, index) &
            bind(C, name="tarvoSetFlowIndex")
            import :: c_int, c_double
            integer(c_int), value :: n
            real(c_double), dimension(*), intent(in) :: velocity, acceleration, density
            real(c_double), value :: t
            integer(c_int), value :: index
        end subroutine tarvoSetFlowIndex

        ! True if the instance is open.
        function globalTarvoTestIndex(index) bind(C, name="globalTarvoTestIndex") result(open)
            import :: c_int, c_bool
            integer(c_int), value :: index
            logical(c_bool) :: open
        end function globalTarvoTestIndex

        ! Coupling with host velocities: as tarvoSolve(Index), with the rates V
        ! of the input values X (per point vx, vy, vz [m/s]; per body the
        ! reference point velocity [m/s] and roll, pitch, yaw rates [rad/s]).
        ! Returns TARVO_OK, or TARVO_ERROR with the message for tarvoGetLastError.
        function tarvoSolveWithVelocities(X, V, F, tPrev, t) &
            bind(C, name="tarvoSolveWithVelocities") result(status)
            import :: c_double, c_int
            real(c_double), dimension(*), intent(in) :: X, V
            real(c_double), dimension(*), intent(inout) :: F
            real(c_double), value :: tPrev, t
            integer(c_int) :: status
        end function tarvoSolveWithVelocities

        function tarvoSolveWithVelocitiesIndex(X, V, F, tPrev, t, index) &
            bind(C, name="tarvoSolveWithVelocitiesIndex") result(status)
            import :: c_double, c_int
            real(c_double), dimension(*), intent(in) :: X, V
            real(c_double), dimension(*), intent(inout) :: F
            real(c_double), value :: tPrev, t
            integer(c_int), value :: index
            integer(c_int) :: status
        end function tarvoSolveWithVelocitiesIndex

        ! ---- the forms that return a status (TARVO_OK or TARVO_ERROR) ----

        ! As tarvoInit; instance receives the number, or -1 after an error.
        function tarvoInitStatus(inputFile, n, x0, t0, instance) &
            bind(C, name="tarvoInitStatus") result(status)
            import :: c_int, c_double, c_char
            character(kind=c_char), dimension(*), intent(in) :: inputFile
            integer(c_int), value :: n
            real(c_double), dimension(*), intent(in) :: x0
            real(c_double), value :: t0
            integer(c_int), intent(out) :: instance
            integer(c_int) :: status
        end function tarvoInitStatus

        function tarvoSolveStatus(X, F, tPrev, t) bind(C, name="tarvoSolveStatus") result(status)
            import :: c_double, c_int
            real(c_double), dimension(*), intent(in) :: X
            real(c_double), dimension(*), intent(inout) :: F
            real(c_double), value :: tPrev, t
            integer(c_int) :: status
        end function tarvoSolveStatus

        function tarvoSolveStatusIndex(X, F, tPrev, t, index) &
            bind(C, name="tarvoSolveStatusIndex") result(status)
            import :: c_double, c_int
            real(c_double), dimension(*), intent(in) :: X
            real(c_double), dimension(*), intent(inout) :: F
            real(c_double), value :: tPrev, t
            integer(c_int), value :: index
            integer(c_int) :: status
        end function tarvoSolveStatusIndex

        function tarvoCloseStatus() bind(C, name="tarvoCloseStatus") result(status)
            import :: c_int
            integer(c_int) :: status
        end function tarvoCloseStatus

        function tarvoCloseStatusIndex(index) bind(C, name="tarvoCloseStatusIndex") result(status)
            import :: c_int
            integer(c_int), value :: index
            integer(c_int) :: status
        end function tarvoCloseStatusIndex

        function tarvoGetPositionsStatus(n, positions) &
            bind(C, name="tarvoGetPositionsStatus") result(status)
            import :: c_int, c_double
            integer(c_int), value :: n
            real(c_double), dimension(*), intent(inout) :: positions
            integer(c_int) :: status
        end function tarvoGetPositionsStatus

        function tarvoGetPositionsStatusIndex(n, positions, index) &
            bind(C, name="tarvoGetPositionsStatusIndex") result(status)
            import :: c_int, c_double
            integer(c_int), value :: n
            real(c_double), dimension(*), intent(inout) :: positions
            integer(c_int), value :: index
            integer(c_int) :: status
        end function tarvoGetPositionsStatusIndex

        function tarvoSetFlowStatus(n, velocity, acceleration, density, t) &
            bind(C, name="tarvoSetFlowStatus") result(status)
            import :: c_int, c_double
            integer(c_int), value :: n
            real(c_double), dimension(*), intent(in) :: velocity, acceleration, density
            real(c_double), value :: t
            integer(c_int) :: status
        end function tarvoSetFlowStatus

        function tarvoSetFlowStatusIndex(n, velocity, acceleration, density, t, index) &
            bind(C, name="tarvoSetFlowStatusIndex") result(status)
            import :: c_int, c_double
            integer(c_int), value :: n
            real(c_double), dimension(*), intent(in) :: velocity, acceleration, density
            real(c_double), value :: t
            integer(c_int), value :: index
            integer(c_int) :: status
        end function tarvoSetFlowStatusIndex

        ! Copies the latest error message of this thread (NUL-terminated, cut to
        ! size - 1 characters) into buffer; returns its full length.
        function tarvoGetLastError(buffer, size) bind(C, name="tarvoGetLastError") result(length)
            import :: c_int, c_char
            character(kind=c_char), dimension(*), intent(inout) :: buffer
            integer(c_int), value :: size
            integer(c_int) :: length
        end function tarvoGetLastError
    end interface

contains

    ! tarvoInit with a Fortran string and the input count taken from size(x0).
    function tarvo_init(inputFile, x0, t0) result(instance)
        character(len=*), intent(in) :: inputFile
        real(c_double), dimension(:), intent(in) :: x0
        real(c_double), intent(in) :: t0
        integer(c_int) :: instance

        instance = tarvoInit(trim(inputFile) // c_null_char, int(size(x0), c_int), x0, t0)
    end function tarvo_init

    ! tarvoInitStatus with a Fortran string and the input count from size(x0).
    function tarvo_init_status(inputFile, x0, t0, instance) result(status)
        character(len=*), intent(in) :: inputFile
        real(c_double), dimension(:), intent(in) :: x0
        real(c_double), intent(in) :: t0
        integer(c_int), intent(out) :: instance
        integer(c_int) :: status

        status = tarvoInitStatus(trim(inputFile) // c_null_char, int(size(x0), c_int), x0, t0, &
                                 instance)
    end function tarvo_init_status

    ! The latest error message of this thread as a Fortran string.
    function tarvo_last_error() result(message)
        character(len=:), allocatable :: message
        character(kind=c_char), dimension(1) :: probe
        character(kind=c_char), dimension(:), allocatable :: buffer
        integer(c_int) :: length
        integer :: i

        length = tarvoGetLastError(probe, 0_c_int)
        allocate (buffer(length + 1))
        length = tarvoGetLastError(buffer, length + 1_c_int)
        allocate (character(len=length) :: message)
        do i = 1, length
            message(i:i) = buffer(i)
        end do
    end function tarvo_last_error

end module tarvo
