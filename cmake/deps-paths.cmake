# Included after project() in each library scripts/deps.sh builds: the
# compiler names the cache (YANMO_CACHE) ".", so the __FILE__ of their
# assertions and their debug information carry no home directory into the
# programs that link them.
add_compile_options(-ffile-prefix-map=${YANMO_CACHE}=.)
