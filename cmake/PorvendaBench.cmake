find_package(benchmark REQUIRED)

file(GLOB PORVENDA_BENCHMARKS CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/bench/*.cpp")
if(PORVENDA_BENCHMARKS)
    add_executable(PorvendaBench ${PORVENDA_BENCHMARKS})
    porvenda_use_shared_code(PorvendaBench)
    target_link_libraries(PorvendaBench PRIVATE benchmark::benchmark benchmark::benchmark_main)
endif()
