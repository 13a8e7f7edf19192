# Writes the effect dependency file: cmake -DOUT=FILE -DEFFECTS=a;b
# [-DDEPENDS_a=x;y ...] -P MakeEffectJson.cmake. Each effect's own bundle
# "<name>_prefab" is listed with the bundles it depends on (none unless
# DEPENDS_<name> names them).
set(entries "")
foreach(effect IN LISTS EFFECTS)
  set(deps "")
  foreach(dep IN LISTS DEPENDS_${effect})
    if(deps)
      string(APPEND deps ", ")
    endif()
    string(APPEND deps "\"${dep}\"")
  endforeach()
  if(entries)
    string(APPEND entries ",\n")
  endif()
  string(APPEND entries "    \"${effect}_prefab\": [${deps}]")
endforeach()
file(WRITE ${OUT}.tmp "{\"m_ResourcesInfo\": {\n${entries}\n}}\n")
file(RENAME ${OUT}.tmp ${OUT})
