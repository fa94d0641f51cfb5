/// \file
/// Marks the classes that libvorn.so exports; everything else in it is hidden. A member of an
/// exported class that applications never call (a private helper) is marked VORN_HIDDEN, so the
/// library's symbol table holds the declared interface and no more.
#ifndef VORN_EXPORT_H
#define VORN_EXPORT_H

#define VORN_EXPORT __attribute__((visibility("default")))
#define VORN_HIDDEN __attribute__((visibility("hidden")))

#endif
