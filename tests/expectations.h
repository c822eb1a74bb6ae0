/*
 * Lets tests check failures by their text: a step's exception becomes its message, or "no refusal"
 * without one, which can then be searched for a fragment.
 */
#pragma once

#include <gtest/gtest.h>

#include <string>

inline testing::AssertionResult contains(const std::string& text, const std::string& part) {
    return testing::AssertionResult(text.find(part) != std::string::npos)
           << "looked for '" << part << "' in: " << text;
}

// The message with which the step fails.
template <typename Step>
std::string refusal_of(Step step) {
    try {
        step();
    } catch (const std::exception& error) {
        return error.what();
    }
    return "no refusal";
}
