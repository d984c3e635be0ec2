// The owner of an open registry key: the project's one owner template, for keys.
#pragma once

#include "platform/owned_handle.h"
