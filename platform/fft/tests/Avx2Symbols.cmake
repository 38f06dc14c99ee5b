# Fails unless the AVX2 kernels' object defines nothing with external
# linkage but the AVX2 entry points. That file is compiled for AVX2 as a
# whole: an inline function or template instance it shared with other
# files (a weak symbol) could be the copy the linker keeps for all of them,
# and a processor without AVX2 would then stop on an illegal instruction
# outside the AVX2 path.
#   cmake -DNM=nm -DOBJECTS=a.o;b.o -P Avx2Symbols.cmake
set(found FALSE)
foreach(object ${OBJECTS})
  if(NOT object MATCHES "FftAvx2\\.cpp\\.o$")
    continue()
  endif()
  set(found TRUE)
  execute_process(COMMAND ${NM} --defined-only --extern-only --demangle ${object}
    OUTPUT_VARIABLE symbols RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${NM} could not read ${object}")
  endif()
  string(REPLACE "\n" ";" lines "${symbols}")
  set(entries 0)
  foreach(line ${lines})
    if(line MATCHES "^[0-9a-f]+ T Platform::FftKernels::[A-Za-z]+Avx2\\(")
      math(EXPR entries "${entries} + 1")
    elseif(line MATCHES "^[0-9a-f]* *[TWi] ")
      # Code (data such as the exception personality's reference carries
      # no instructions).
      message(SEND_ERROR "compiled for AVX2 and visible to other files: ${line}")
    endif()
  endforeach()
  if(entries EQUAL 0)
    message(SEND_ERROR "${object} defines no AVX2 entry point")
  endif()
  message(STATUS "${object}: ${entries} entry points, nothing else")
endforeach()
if(NOT found)
  message(FATAL_ERROR "no FftAvx2 object among ${OBJECTS}")
endif()
