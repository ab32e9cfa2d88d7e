/*
 * Declares the function that supplies the number top() builds on.
 */
#pragma once

int base();
