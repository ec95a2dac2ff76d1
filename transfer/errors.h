#pragma once
// The transfer layer raises the program's common exceptions (German texts as what()).
#include "settings/errors.h"
