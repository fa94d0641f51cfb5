// Marks the classes that libvorn.so exports; everything else in it is hidden.
#ifndef VORN_EXPORT_H
#define VORN_EXPORT_H

#define VORN_EXPORT __attribute__((visibility("default")))

#endif
