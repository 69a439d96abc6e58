/*
 * Holds the remembered dialog values in a static built on first call.
 */
#include "ui/dialogs/dialog_memory.h"

TDialogMemory& DialogMemory() {
    static TDialogMemory memory;
    return memory;
}
