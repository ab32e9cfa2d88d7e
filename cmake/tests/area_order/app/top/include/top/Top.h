/*
 * Declares a function whose result is one above base().
 */
#pragma once

int top();
