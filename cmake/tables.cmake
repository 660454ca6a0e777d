# Generated C++ sources of the static tables in data/ (none yet).
set(VELMO_TABLE_SOURCES)
