#pragma once

// Symbols are hidden by default; only what carries ORLIN_API is exported.
#define ORLIN_API __attribute__((visibility("default")))
