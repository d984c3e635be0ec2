# The zip's pages, written as make-dist.cmake writes them, carry none of the source tree's markers:
# neither "<!-- file: -->" nor "<!-- output ... -->".
#   cmake -DSOURCE_DIR=ROOT -DOUTPUT_DIR=SCRATCH -DPAGES=page;... -P check_zip_pages.cmake
include(${SOURCE_DIR}/cmake/dist/zip_pages.cmake)
file(MAKE_DIRECTORY ${OUTPUT_DIR})
set(failures "")
foreach(page IN LISTS PAGES)
  blapi_write_zip_page(${SOURCE_DIR}/${page} ${OUTPUT_DIR}/page.md)
  file(STRINGS ${OUTPUT_DIR}/page.md markers REGEX "^ *<!-- (file|output)")
  foreach(marker IN LISTS markers)
    string(APPEND failures "  ${page}: ${marker}\n")
  endforeach()
endforeach()
if(failures)
  message(FATAL_ERROR "the zip's pages carry the source tree's markers:\n${failures}")
endif()
message(STATUS "the zip's pages carry no marker")
