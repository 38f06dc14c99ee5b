# The test home guard (cmake -DMODE=setup|check -DGUARD=<folder> -P ...).
# Every test runs with $HOME and the XDG folders inside the guard; test
# programs move them to a temporary home of their own first, so nothing may
# ever appear in it.
#   setup: an empty guard, read-only (writes fail where permissions hold)
#   check: fails, naming what is there, when anything is in the guard
if(MODE STREQUAL "setup")
  if(EXISTS "${GUARD}")
    file(CHMOD_RECURSE "${GUARD}" DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE
         FILE_PERMISSIONS OWNER_READ OWNER_WRITE)
    file(REMOVE_RECURSE "${GUARD}")
  endif()
  file(MAKE_DIRECTORY "${GUARD}")
  file(CHMOD "${GUARD}" DIRECTORY_PERMISSIONS OWNER_READ OWNER_EXECUTE GROUP_READ GROUP_EXECUTE)
elseif(MODE STREQUAL "check")
  file(GLOB_RECURSE left LIST_DIRECTORIES true "${GUARD}/*")
  if(left)
    list(JOIN left "\n  " text)
    message(FATAL_ERROR "A test wrote into the home folder it was given (${GUARD}):\n  ${text}")
  endif()
else()
  message(FATAL_ERROR "MODE must be setup or check")
endif()
