! Fortran program linked against the installed libtarvo.so through the
! installed interface module.
program consumer
    use tarvo
    implicit none

    if (tarvoGetNumberOfPointsIndex(-1_c_int) /= -1 .or. globalTarvoTestIndex(-1_c_int)) then
        print '(a)', 'fconsumer: unexpected answer for instance -1'
        stop 1
    end if
    print '(a)', 'fconsumer: ok'
end program consumer
