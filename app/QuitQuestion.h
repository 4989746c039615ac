#pragma once

/** The quit road as the other parts of the main component ask it: is the tool on its way out? */
class QuitQuestion
{
public:
    virtual ~QuitQuestion() = default;

    /** True from the close button until the user chose to stay (or for good once the quit was asked for). */
    virtual bool isUnderWay() const = 0;
};
