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

include(${CMAKE_SOURCE_DIR}/cmake/npm_ci.cmake)

set(SCRIBOVA_WEB_PACKAGES_DIR ${CMAKE_BINARY_DIR}/web-test-packages)
set(_web_packages_stamp ${SCRIBOVA_WEB_PACKAGES_DIR}/packages.stamp)
scribova_lock_changed(SOURCE ${CMAKE_CURRENT_LIST_DIR} STAMP ${_web_packages_stamp}
                      RESULT _web_lock_changed HASH _web_lock_hash)

if(_web_lock_changed
   OR NOT EXISTS ${SCRIBOVA_WEB_PACKAGES_DIR}/node_modules/playwright-core/package.json
   OR NOT EXISTS ${SCRIBOVA_WEB_PACKAGES_DIR}/node_modules/axe-core/axe.min.js)
  scribova_npm_ci(SOURCE ${CMAKE_CURRENT_LIST_DIR} INTO ${SCRIBOVA_WEB_PACKAGES_DIR}
                  WHAT "the browser tests' packages" RESULT _web_installed)
  if(_web_installed)
    file(WRITE ${_web_packages_stamp} ${_web_lock_hash})
  else()
    message(WARNING "the browser tests will fail until a configure installs their packages")
  endif()
endif()
