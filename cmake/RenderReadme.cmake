# Renders README.md to a standalone HTML page with Python-Markdown (Debian: python3-markdown).
# Called as: cmake -DPYTHON=... -DINPUT=README.md -DOUTPUT=README.html -P RenderReadme.cmake
execute_process(
  COMMAND ${PYTHON} -m markdown -x tables -x fenced_code -x toc ${INPUT}
  OUTPUT_VARIABLE body
  RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "Markdown could not render ${INPUT}")
endif()
file(WRITE ${OUTPUT} "<!DOCTYPE html>
<html lang=\"en\"><head><meta charset=\"utf-8\"><title>Kestrix</title>
<style>body{font-family:sans-serif;max-width:50em;margin:2em auto;padding:0 1em;line-height:1.5}
table{border-collapse:collapse}td,th{border:1px solid #ccc;padding:.2em .5em}
code,pre{background:#f4f4f4}pre{padding:.5em;overflow-x:auto}</style></head>
<body>
${body}
</body></html>
")
