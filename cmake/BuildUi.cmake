# Builds the interface into ui/dist. Installs the npm packages first when they are missing
# or older than the lockfile, so a clean clone builds with one cmake --build.
# Inputs: UI_DIR, NPM, STAMP.
set(installed "${UI_DIR}/node_modules/.package-lock.json")
if(NOT EXISTS "${installed}" OR "${UI_DIR}/package-lock.json" IS_NEWER_THAN "${installed}")
  message(STATUS "Installing the interface's npm packages (npm ci)")
  execute_process(COMMAND "${NPM}" ci --no-audit --no-fund --loglevel=error
    WORKING_DIRECTORY "${UI_DIR}" RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "npm ci failed in ${UI_DIR}; run scripts/bootstrap.sh")
  endif()
endif()
execute_process(COMMAND "${NPM}" run --silent build WORKING_DIRECTORY "${UI_DIR}" RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the interface build failed (npm run build in ${UI_DIR})")
endif()
file(TOUCH "${STAMP}")
