#include "Shell/MenuCommands.h"
