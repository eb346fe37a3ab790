// The unit the precompiled headers of cmake/Pch.cmake are built for.
