// Where an operator's answer ends: a terminal sends CR, a Unix pipe LF, a Windows one CR LF, and
// each of them is one press of Enter. Shared by the POSIX and Win32 consoles.
#pragma once

enum class AnswerByte { Keep, EndOfAnswer, Skip };

class AnswerLineEnds {
public:
    // What `c` is to the answer being read. The state outlives one answer, since the LF of a
    // CR LF may be the first byte read for the next question.
    AnswerByte Take(char c) {
        const bool afterCr = afterCr_;
        afterCr_ = c == '\r';
        if (c == '\r')
            return AnswerByte::EndOfAnswer;
        if (c == '\n')
            return afterCr ? AnswerByte::Skip : AnswerByte::EndOfAnswer;
        return AnswerByte::Keep;
    }

private:
    bool afterCr_ = false;
};
