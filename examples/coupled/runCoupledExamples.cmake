# Runs the C and C++ coupling examples, each in a directory of its own under
# WORK, once repeating every third step and once never repeating, and checks
# that all four print the same force history of five lines.
#
#   cmake -DC_PROGRAM=... -DCPP_PROGRAM=... -DINPUT=fairlead.m -DWORK=dir -P runCoupledExamples.cmake

function(run_example program repeat name result)
  set(dir ${WORK}/${name})
  file(REMOVE_RECURSE ${dir})
  file(MAKE_DIRECTORY ${dir})
  execute_process(COMMAND ${program} ${INPUT} 5 ${repeat}
    WORKING_DIRECTORY ${dir}
    RESULT_VARIABLE status
    OUTPUT_VARIABLE output)
  file(WRITE ${dir}/console.txt "${output}")
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${name} failed (${status}); console in ${dir}/console.txt")
  endif()
  # The table rows: time, then four numbers.
  string(REGEX MATCHALL "\n +[0-9]+\\.[0-9][0-9]( +-?[0-9]+\\.[0-9]+)+" rows "${output}")
  set(${result} "${rows}" PARENT_SCOPE)
endfunction()

run_example(${C_PROGRAM} 3 c_repeating c_rows)
run_example(${C_PROGRAM} 0 c_plain c_plain_rows)
run_example(${CPP_PROGRAM} 3 cpp_repeating cpp_rows)
run_example(${CPP_PROGRAM} 0 cpp_plain cpp_plain_rows)

list(LENGTH c_rows count)
if(NOT count EQUAL 5)
  message(FATAL_ERROR "expected 5 force lines, found ${count}:\n${c_rows}")
endif()
foreach(other c_plain_rows cpp_rows cpp_plain_rows)
  if(NOT "${${other}}" STREQUAL "${c_rows}")
    message(FATAL_ERROR "force histories differ:\nC, repeating:${c_rows}\n${other}:${${other}}")
  endif()
endforeach()
message(STATUS "force history:${c_rows}")
