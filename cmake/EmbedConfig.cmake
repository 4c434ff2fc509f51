# Compiles config/build.json into the executable as a string constant, so the program needs
# no files beside it. Build-time API keys (cache variables) replace the placeholders.
function(brimvale_embed_config json_file out_header)
  set(script ${CMAKE_BINARY_DIR}/embed_config.cmake)
  file(WRITE ${script} [=[
file(READ "${IN}" content)
string(JSON content SET "${content}" "apiKeys" "wp" "\"${WP_KEY}\"")
string(JSON content SET "${content}" "apiKeys" "curseforge" "\"${CF_KEY}\"")
file(WRITE "${OUT}.tmp" "#pragma once\n// Generated from config/build.json.\nnamespace brimvale::generated {\ninline constexpr const char* kBuildConfigJson = R\"brimvale_cfg(${content})brimvale_cfg\";\n}\n")
file(COPY_FILE "${OUT}.tmp" "${OUT}" ONLY_IF_DIFFERENT)
]=])
  set(wp_key "${BRIMVALE_WP_API_KEY}")
  set(cf_key "${BRIMVALE_CURSEFORGE_API_KEY}")
  file(READ ${json_file} cfg)
  if(wp_key STREQUAL "")
    string(JSON wp_key GET "${cfg}" apiKeys wp)
  endif()
  if(cf_key STREQUAL "")
    string(JSON cf_key GET "${cfg}" apiKeys curseforge)
  endif()
  add_custom_command(OUTPUT ${out_header}
    COMMAND ${CMAKE_COMMAND} -DIN=${json_file} -DOUT=${out_header} -DWP_KEY=${wp_key} -DCF_KEY=${cf_key} -P ${script}
    DEPENDS ${json_file}
    COMMENT "Embedding build configuration")
endfunction()
