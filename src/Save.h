#ifndef VORN_SAVE_H
#define VORN_SAVE_H
#endif
