# Fails when a Qt Linguist file (TS) has a text that is not translated:
# marked unfinished (new in the sources, or changed), or with an empty
# translation. Run by the build on each translation, brought up to date with
# the sources first; LANGUAGE names it in the message.
file(READ "${TS}" _content)
string(REGEX MATCHALL "<translation type=\"unfinished\"" _unfinished "${_content}")
string(REGEX MATCHALL "<translation></translation>|<translation/>" _empty "${_content}")
list(LENGTH _unfinished _unfinished_count)
list(LENGTH _empty _empty_count)
math(EXPR _count "${_unfinished_count} + ${_empty_count}")
if(_count GREATER 0)
  message(FATAL_ERROR "The ${LANGUAGE} translation leaves ${_count} text(s) untranslated. Run "
                      "scripts/update-translations and translate every entry of qtclient/langs/${LANGUAGE}.ts "
                      "(for example with linguist).")
endif()
