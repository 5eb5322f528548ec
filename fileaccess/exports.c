/* The library is the implementation archive linked whole; see CMakeLists.txt. */
