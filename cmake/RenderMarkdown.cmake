# Renders a Markdown file to a standalone HTML page with Python-Markdown (Debian: python3-markdown).
# Called as: cmake -DPYTHON=... -DINPUT=manual.md -DOUTPUT=manual.html -DLANG=en -P RenderMarkdown.cmake
if(NOT LANG)
  set(LANG en)
endif()
execute_process(
  COMMAND ${PYTHON} -m markdown -x tables -x fenced_code -x toc ${INPUT}
  OUTPUT_VARIABLE body
  RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "Markdown could not render ${INPUT}")
endif()
# The page's title is its first heading.
string(REGEX MATCH "<h1[^>]*>([^<]*)</h1>" heading "${body}")
set(title "${CMAKE_MATCH_1}")
if(NOT title)
  set(title Kestrix)
endif()
file(WRITE ${OUTPUT} "<!DOCTYPE html>
<html lang=\"${LANG}\"><head><meta charset=\"utf-8\"><title>${title}</title>
<style>body{font-family:sans-serif;max-width:50em;margin:2em auto;padding:0 1em;line-height:1.5}
table{border-collapse:collapse}td,th{border:1px solid #ccc;padding:.2em .5em}
code,pre{background:#f4f4f4}pre{padding:.5em;overflow-x:auto}.toc{float:right;margin:0 0 1em 1em;
padding:.5em 1em;border:1px solid #ddd;background:#fafafa;font-size:.9em}</style></head>
<body>
${body}
</body></html>
")
