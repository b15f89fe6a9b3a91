# The desktop program's command line, parsed in-process; whole runs go
# through the program itself (tests/desktop/host.sh).
target_sources(test_${name} PRIVATE ${PROJECT_SOURCE_DIR}/programs/desktop/command_line.cpp)
