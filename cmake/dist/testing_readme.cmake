# The zip's testing/README.txt from the testing page: the page as it is, without its
# "<!-- file: PATH -->" lines (they name files of the source tree for the check that the page's
# copies are the files). Used by make-dist.cmake and by the archive's test.
function(blapi_write_testing_readme page output)
  file(READ ${page} text)
  string(REGEX REPLACE "<!-- file: [^\n]* -->\n" "" text "${text}")
  file(WRITE ${output} "${text}")
endfunction()
