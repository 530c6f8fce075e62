/*
 * Adds up questions over the shapes each page lists, by shape type; null pages are skipped.
 */
#include "shapes/structured/ActivityQuestions.h"

#include "document/Page.h"
#include "shapes/structured/Group.h"
#include "shapes/structured/QuizCard.h"
#include "shapes/structured/Tag.h"

int activityQuestionCount(const QVector<PagePtr> &pages)
{
    int count = 0;
    for (const PagePtr &page : pages) {
        if (!page)
            continue;
        for (const ShapePtr &shape : page->shapes()) {
            // The first matching type decides, so a shape is counted by one rule only; other types
            // add nothing.
            if (qobject_cast<Tag *>(shape.get()))
                ++count;
            else if (auto *card = qobject_cast<QuizCard *>(shape.get()))
                count += card->isCorrectAnswer() ? 1 : 0;
            else if (auto *group = qobject_cast<Group *>(shape.get()))
                count += group->questionCount();
        }
    }
    return count;
}
