# The zip's Markdown pages from the source tree's: the README and the guides (docs/*.md) as they
# are, but for the "<!-- file: PATH -->" lines that tie each copy on a page to its file in the
# source tree (the check that the page's copies are the files reads them), the
# "<!-- output ... -->" lines that tie each printed sample to the run that makes it
# (tests/docs/), and for the README's
# links to files that lie elsewhere in the zip, or only in the source tree. The guides lie in
# the zip's docs/ as in the tree, so their links to one another work unchanged. Used by
# make-dist.cmake and by the archive's test.

# Each link target of the README in the source tree, then in the zip; "" keeps the link's text
# without the link, for a file the zip does not hold.
set(BLAPI_ZIP_README_LINKS
  "include/blapi.h" "x86/include/blapi.h"
  "docs/development.md" "")

# The guides of docs/ that the zip carries, in its docs/.
set(BLAPI_ZIP_GUIDES testing-clients.md installers.md troubleshooting.md selftest.md)

function(blapi_write_zip_page page output)
  file(READ ${page} text)
  string(REGEX REPLACE "<!-- file: [^\n]* -->\n" "" text "${text}")
  string(REGEX REPLACE "(^|\n) *<!-- output[^\n]* -->\n" "\\1" text "${text}")
  get_filename_component(name ${page} NAME)
  if(name STREQUAL "README.md")
    set(links ${BLAPI_ZIP_README_LINKS})
    while(links)
      list(POP_FRONT links from to)
      if(to STREQUAL "")
        string(REPLACE "." "\\." pattern "${from}")
        string(REGEX REPLACE "\\[([^]]*)\\]\\(${pattern}\\)" "\\1" text "${text}")
      else()
        string(REPLACE "](${from})" "](${to})" text "${text}")
      endif()
    endwhile()
  endif()
  file(WRITE ${output} "${text}")
endfunction()
