# Installs the browser tests' npm packages into the build folder, at
# configure time, from package.json and package-lock.json beside this file
# (npm checks each package against the lock's checksum):
#   web-test-packages/node_modules/playwright-core   drives Debian's chromium
#                                                    (it downloads no browser)
#   web-test-packages/node_modules/axe-core          the accessibility checker
#                                                    the tests run in the page
# Nothing is written into the source tree: the tests and benchmarks resolve
# the packages from SCRIBOVA_BUILD_DIR (tests/web/harness.mjs). A stamp
# holding the lock file's hash makes a configure with the same lock skip npm.
# When npm is missing or fails, configuring goes on with a warning and the
# browser tests fail, saying what is missing.
#
# Sets SCRIBOVA_WEB_PACKAGES_DIR.

set(SCRIBOVA_WEB_PACKAGES_DIR ${CMAKE_BINARY_DIR}/web-test-packages)
set(_web_packages_source ${CMAKE_CURRENT_LIST_DIR})
set(_web_packages_stamp ${SCRIBOVA_WEB_PACKAGES_DIR}/packages.stamp)

file(SHA256 ${_web_packages_source}/package-lock.json _web_lock_hash)
set(_web_installed_hash "")
if(EXISTS ${_web_packages_stamp})
  file(READ ${_web_packages_stamp} _web_installed_hash)
endif()

if(NOT _web_installed_hash STREQUAL _web_lock_hash
   OR NOT EXISTS ${SCRIBOVA_WEB_PACKAGES_DIR}/node_modules/playwright-core/package.json
   OR NOT EXISTS ${SCRIBOVA_WEB_PACKAGES_DIR}/node_modules/axe-core/axe.min.js)
  find_program(SCRIBOVA_NPM npm)
  if(NOT SCRIBOVA_NPM)
    message(WARNING "npm is missing (scripts/setup.sh installs it): the browser tests cannot run")
  else()
    message(STATUS "Installing the browser tests' packages from npm into ${SCRIBOVA_WEB_PACKAGES_DIR}")
    file(REMOVE_RECURSE ${SCRIBOVA_WEB_PACKAGES_DIR})
    file(MAKE_DIRECTORY ${SCRIBOVA_WEB_PACKAGES_DIR})
    file(COPY ${_web_packages_source}/package.json ${_web_packages_source}/package-lock.json
         DESTINATION ${SCRIBOVA_WEB_PACKAGES_DIR})
    # --ignore-scripts: neither package needs an install step of its own.
    execute_process(COMMAND ${SCRIBOVA_NPM} ci --ignore-scripts --no-audit --no-fund --loglevel=error
                    WORKING_DIRECTORY ${SCRIBOVA_WEB_PACKAGES_DIR} RESULT_VARIABLE _web_npm_result)
    if(_web_npm_result EQUAL 0)
      file(WRITE ${_web_packages_stamp} ${_web_lock_hash})
    else()
      message(WARNING "npm could not install the browser tests' packages (${_web_npm_result}): "
                      "the browser tests will fail until a configure installs them")
    endif()
  endif()
endif()

# A changed lock file installs again at the next build.
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${_web_packages_source}/package-lock.json)
