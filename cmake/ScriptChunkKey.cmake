# The key of the enciphered script chunks: a build setting shared by the content packer (which
# enciphers them) and the script loader (which deciphers them), through one generated header.
set(RT_SCRIPT_CHUNK_KEY "Wz3kR8pQv2Lm7XcT5nBj9e" CACHE STRING "22 letters and digits: the key of the script chunks")
if(NOT RT_SCRIPT_CHUNK_KEY MATCHES "^[A-Za-z0-9]+$")
  message(FATAL_ERROR "RT_SCRIPT_CHUNK_KEY must be letters and digits only")
endif()
string(LENGTH "${RT_SCRIPT_CHUNK_KEY}" rt_key_length)
if(NOT rt_key_length EQUAL 22)
  message(FATAL_ERROR "RT_SCRIPT_CHUNK_KEY must be 22 characters")
endif()
configure_file(${CMAKE_CURRENT_LIST_DIR}/script_chunk_key.h.in ${CMAKE_BINARY_DIR}/generated/script_chunk_key.h @ONLY)
add_library(script_chunk_key INTERFACE)
target_include_directories(script_chunk_key INTERFACE ${CMAKE_BINARY_DIR}/generated)
