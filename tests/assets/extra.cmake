# The asset tests decode the committed PNG files with libpng and rerun the
# generator to prove the committed bytes are what it makes.
target_link_libraries(test_${name} PRIVATE PNG::PNG)
if(TARGET artgen)
  add_dependencies(test_${name} artgen)
  target_compile_definitions(test_${name} PRIVATE CW_ARTGEN="$<TARGET_FILE:artgen>")
endif()
