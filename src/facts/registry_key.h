// The owner of an open registry key: the project's one owner template, for keys.
#pragma once

#include "owned_handle.h"
