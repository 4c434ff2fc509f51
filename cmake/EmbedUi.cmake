# The interface build (ui/dist) embedded into the executable, together with the scripts
# the window runs in its page (src/shell/gtk/scripts).
option(BRIMVALE_BUILD_UI "Build the interface with npm as part of the build (OFF: embed the existing ui/dist)" ON)

function(brimvale_embed_ui out_cpp)
  set(ui_dir ${CMAKE_SOURCE_DIR}/ui)
  set(stamp ${CMAKE_BINARY_DIR}/ui-dist.stamp)
  if(BRIMVALE_BUILD_UI)
    find_program(NPM_EXECUTABLE npm)
    if(NOT NPM_EXECUTABLE)
      message(FATAL_ERROR "npm is needed to build the interface; run scripts/bootstrap.sh")
    endif()
    file(GLOB_RECURSE ui_inputs CONFIGURE_DEPENDS ${ui_dir}/src/* ${ui_dir}/public/*)
    list(APPEND ui_inputs ${ui_dir}/index.html ${ui_dir}/package.json ${ui_dir}/package-lock.json
      ${ui_dir}/vite.config.ts ${ui_dir}/tsconfig.json)
    add_custom_command(OUTPUT ${stamp}
      COMMAND ${CMAKE_COMMAND} -DUI_DIR=${ui_dir} -DNPM=${NPM_EXECUTABLE} -DSTAMP=${stamp}
              -P ${CMAKE_SOURCE_DIR}/cmake/BuildUi.cmake
      DEPENDS ${ui_inputs} ${CMAKE_SOURCE_DIR}/cmake/BuildUi.cmake
      COMMENT "Building the interface (npm run build)"
      VERBATIM)
  else()
    file(GLOB_RECURSE dist_files CONFIGURE_DEPENDS ${ui_dir}/dist/*)
    add_custom_command(OUTPUT ${stamp}
      COMMAND ${CMAKE_COMMAND} -E touch ${stamp}
      DEPENDS ${dist_files}
      VERBATIM)
  endif()
  # Compressed once here, so browser mode answers from memory (cmake/tools/ui_precompress.cpp).
  if(NOT TARGET ui_precompress)
    pkg_check_modules(BROTLIENC REQUIRED IMPORTED_TARGET libbrotlienc)
    find_package(ZLIB REQUIRED)
    add_executable(ui_precompress ${CMAKE_SOURCE_DIR}/cmake/tools/ui_precompress.cpp)
    target_link_libraries(ui_precompress PRIVATE PkgConfig::BROTLIENC ZLIB::ZLIB)
    brimvale_warnings(ui_precompress)
  endif()
  set(compressed_dir ${CMAKE_BINARY_DIR}/ui-compressed)
  set(scripts_dir ${CMAKE_SOURCE_DIR}/src/shell/gtk/scripts)
  file(GLOB page_scripts CONFIGURE_DEPENDS ${scripts_dir}/*.js)
  add_custom_command(OUTPUT ${out_cpp}
    COMMAND ui_precompress ${ui_dir}/dist ${compressed_dir}
    COMMAND ${CMAKE_COMMAND} -DDIST=${ui_dir}/dist -DSCRIPTS=${scripts_dir} -DCOMPRESSED=${compressed_dir}
            -DOUT=${out_cpp} -P ${CMAKE_SOURCE_DIR}/cmake/GenerateUiAssets.cmake
    DEPENDS ${stamp} ${page_scripts} ${CMAKE_SOURCE_DIR}/cmake/GenerateUiAssets.cmake ui_precompress
    COMMENT "Embedding the interface files"
    VERBATIM)
endfunction()
