#include "viewer/printer.h"
