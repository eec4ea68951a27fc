// The operator's answers as the line ends of terminals, Unix pipes and Windows pipes send them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/operator_answer.h"

namespace {
// The answers `input` holds, as the console reads them one byte at a time.
std::vector<std::string> Answers(const std::string &input) {
    AnswerLineEnds ends;
    std::vector<std::string> answers;
    std::string line;
    for (char c : input) {
        switch (ends.Take(c)) {
        case AnswerByte::Keep:
            line += c;
            break;
        case AnswerByte::EndOfAnswer:
            answers.push_back(line);
            line.clear();
            break;
        case AnswerByte::Skip:
            break;
        }
    }
    return answers;
}

TEST(OperatorAnswer, EachLineEndIsOneAnswer) {
    const struct {
        const char *input;
        std::vector<std::string> answers;
    } cases[] = {
        {"\r\nq\r\n", {"", "q"}},
        {"\nq\n", {"", "q"}},
        {"\rq\r", {"", "q"}},
        {"\n\n", {"", ""}},
        {"\r\r", {"", ""}},
        // An LF after an LF, or after a CR that an answer came between, is an answer of its own.
        {"\n\r\n", {"", ""}},
        {"\r\n\r\n", {"", ""}},
        {"a\rb\n", {"a", "b"}},
        {"yes\r\n\nq", {"yes", ""}},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(c.answers, Answers(c.input)) << testing::PrintToString(std::string(c.input));
    }
}
} // namespace
