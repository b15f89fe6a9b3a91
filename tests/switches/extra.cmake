# The test switches and their platform live with the test programs (tests/hosts).
target_link_libraries(test_${name} PRIVATE cw_test_hooks)
