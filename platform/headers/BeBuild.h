/// \file
/// Build settings shared by every platform header.
#ifndef _BE_BUILD_H
#define _BE_BUILD_H

// Marks the classes and functions that a shared library of the platform exports; everything
// else in it is built with hidden visibility.
#define B_EXPORT __attribute__((visibility("default")))

// Marks the private state of an exported class (its nested State), which would otherwise be
// exported with the class.
#define B_HIDDEN __attribute__((visibility("hidden")))

#endif
