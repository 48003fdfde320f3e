# scribova_npm_ci(SOURCE dir INTO dir WHAT text RESULT var)
#
# Installs the npm packages pinned by SOURCE's package.json and
# package-lock.json into INTO/node_modules at configure time (npm checks
# each package against the lock's checksum; --ignore-scripts: nothing of
# theirs runs). INTO is emptied first. var is set to TRUE when npm
# succeeded; otherwise configuring goes on with a warning naming WHAT.
function(scribova_npm_ci)
  cmake_parse_arguments(ARG "" "SOURCE;INTO;WHAT;RESULT" "" ${ARGN})
  set(${ARG_RESULT} FALSE PARENT_SCOPE)
  find_program(SCRIBOVA_NPM npm)
  if(NOT SCRIBOVA_NPM)
    message(WARNING "npm is missing (scripts/setup.sh installs it): ${ARG_WHAT} cannot be installed")
    return()
  endif()
  message(STATUS "Installing ${ARG_WHAT} from npm into ${ARG_INTO}")
  file(REMOVE_RECURSE ${ARG_INTO})
  file(MAKE_DIRECTORY ${ARG_INTO})
  file(COPY ${ARG_SOURCE}/package.json ${ARG_SOURCE}/package-lock.json DESTINATION ${ARG_INTO})
  execute_process(COMMAND ${SCRIBOVA_NPM} ci --ignore-scripts --no-audit --no-fund --loglevel=error
                  WORKING_DIRECTORY ${ARG_INTO} RESULT_VARIABLE npm_result)
  if(npm_result EQUAL 0)
    set(${ARG_RESULT} TRUE PARENT_SCOPE)
  else()
    message(WARNING "npm could not install ${ARG_WHAT} (${npm_result})")
  endif()
endfunction()

# scribova_lock_changed(SOURCE dir STAMP file RESULT var HASH hashvar)
#
# var is TRUE when SOURCE's package-lock.json differs from what STAMP says
# was installed last; hashvar gets the lock's hash, for the stamp.
function(scribova_lock_changed)
  cmake_parse_arguments(ARG "" "SOURCE;STAMP;RESULT;HASH" "" ${ARGN})
  file(SHA256 ${ARG_SOURCE}/package-lock.json lock_hash)
  set(installed "")
  if(EXISTS ${ARG_STAMP})
    file(READ ${ARG_STAMP} installed)
  endif()
  if(installed STREQUAL lock_hash)
    set(${ARG_RESULT} FALSE PARENT_SCOPE)
  else()
    set(${ARG_RESULT} TRUE PARENT_SCOPE)
  endif()
  set(${ARG_HASH} ${lock_hash} PARENT_SCOPE)
  # A changed lock file installs again at the next build.
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${ARG_SOURCE}/package-lock.json)
endfunction()
