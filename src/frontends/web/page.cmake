# The page (Emscripten only): the session built into one module, verdanix-module.js, with
# its WebAssembly inside it (so the page also opens from file://), beside the page's own
# static files.
add_executable(verdanix_page web_exports.cc)
target_link_libraries(verdanix_page PRIVATE verdanix_web_session)
set_target_properties(verdanix_page PROPERTIES OUTPUT_NAME verdanix-module SUFFIX ".js"
  RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/page)
set(exported _malloc _free _vx_incoming _vx_open _vx_catalog _vx_listing _vx_listings_zip _vx_screens
  _vx_glyphs _vx_result _vx_result_size)
list(JOIN exported "," exported)
target_link_options(verdanix_page PRIVATE
  -sMODULARIZE=1 -sEXPORT_NAME=createVerdanixModule -sENVIRONMENT=web
  -sALLOW_MEMORY_GROWTH=1 -sMAXIMUM_MEMORY=2GB -sSINGLE_FILE=1
  -sEXPORTED_FUNCTIONS=${exported}
  -sFILESYSTEM=0)

set(page_files index.html verdanix.js style.css)
foreach(file ${page_files})
  configure_file(page/${file} ${PROJECT_BINARY_DIR}/page/${file} COPYONLY)
endforeach()
