// The four dialogs of the ward schedule: which button closes them, what they
// hand back, and that nothing reaches a record or the schedule before the
// caller applies an accepted result.

#include "medical/MedicalColumnDialog.h"
#include "medical/MedicalConnectDialog.h"
#include "medical/MedicalFieldsDialog.h"
#include "medical/MedicalFieldsModel.h"
#include "medical/MedicalRecordDialog.h"
#include "medical/MedicalSchedule.h"

#include <QComboBox>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QTimer>
#include <QtTest>

using Column = MedicalSchedule::CustomColumn;

namespace {

QStringList itemTexts(QListView *view)
{
    QStringList texts;
    for (int row = 0; row < view->model()->rowCount(); ++row)
        texts << view->model()->index(row, 0).data().toString();
    return texts;
}

/// Runs `dialog` modally and clicks its child button `button` once shown.
int execClicking(QDialog &dialog, const char *button)
{
    QTimer::singleShot(0, &dialog, [&dialog, button] {
        auto *b = dialog.findChild<QPushButton *>(QLatin1String(button));
        QVERIFY(b);
        b->click();
    });
    return dialog.exec();
}

} // namespace

class TestMedicalDialogs : public QObject
{
    Q_OBJECT

private slots:
    void connectDialogReportsButtonAndPort_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("result");
        QTest::addColumn<bool>("stop");
        QTest::addColumn<int>("port");
        QTest::newRow("start untouched") << "startBtn" << QString() << int(QDialog::Accepted) << false << 7711;
        QTest::newRow("start typed") << "startBtn" << "2575" << int(QDialog::Accepted) << false << 2575;
        QTest::newRow("not a number") << "startBtn" << "abc" << int(QDialog::Accepted) << false << 0;
        QTest::newRow("stop") << "stopBtn" << QString() << int(QDialog::Accepted) << true << 7711;
    }

    void connectDialogReportsButtonAndPort()
    {
        QFETCH(QString, button);
        QFETCH(QString, text);
        QFETCH(int, result);
        QFETCH(bool, stop);
        QFETCH(int, port);
        MedicalConnectDialog dialog;
        QCOMPARE(dialog.portBox()->text(), QStringLiteral("7711"));
        QVERIFY(!dialog.stopRequested());
        if (!text.isNull())
            dialog.portBox()->setText(text);
        QCOMPARE(execClicking(dialog, button.toLatin1().constData()), result);
        QCOMPARE(dialog.stopRequested(), stop);
        QCOMPARE(dialog.port(), port);
    }

    void connectDialogClosedOtherwiseRejects()
    {
        MedicalConnectDialog dialog;
        QTimer::singleShot(0, &dialog, &QDialog::reject);
        QCOMPARE(dialog.exec(), int(QDialog::Rejected));
        QVERIFY(!dialog.stopRequested());
    }

    // Given one column Weight of category 7, when columns are added and
    // deleted, then the list and the two flags follow, and duplicates are
    // ignored (case-sensitively).
    void columnDialogAddsAndRemoves()
    {
        MedicalColumnDialog dialog;
        QCOMPARE(dialog.typeCombo()->count(), 18);
        QCOMPARE(dialog.typeCombo()->currentIndex(), 0);
        QCOMPARE(dialog.typeCombo()->currentText(), QStringLiteral("Custom"));
        QCOMPARE(MedicalColumnDialog::columnTypeName(18), QString());
        dialog.setColumns({{QStringLiteral("Weight"), QStringLiteral("7")}});
        QCOMPARE(itemTexts(dialog.fieldsView()), QStringList{QStringLiteral("Weight (Observation/Result)")});

        dialog.nameBox()->setText(QStringLiteral("Weight"));
        dialog.addColumn();
        QCOMPARE(dialog.columns().size(), 1);
        QVERIFY(!dialog.isModified());

        dialog.nameBox()->setText(QStringLiteral("Height"));
        dialog.typeCombo()->setCurrentIndex(7);
        dialog.addColumn();
        QVERIFY(dialog.nameBox()->text().isEmpty());
        dialog.nameBox()->setText(QStringLiteral("weight"));
        dialog.typeCombo()->setCurrentIndex(0);
        dialog.addColumn();
        QCOMPARE(itemTexts(dialog.fieldsView()),
                 (QStringList{QStringLiteral("Weight (Observation/Result)"), QStringLiteral("Height"),
                              QStringLiteral("weight")}));
        QCOMPARE(dialog.columns(),
                 (QVector<Column>{{QStringLiteral("Weight"), QStringLiteral("7")},
                                  {QStringLiteral("Height"), QStringLiteral("7")},
                                  {QStringLiteral("weight"), QString()}}));
        QVERIFY(dialog.isModified());
        QVERIFY(!dialog.columnRemoved());

        dialog.removeColumn(); // no current item
        QCOMPARE(dialog.columns().size(), 3);
        QVERIFY(!dialog.columnRemoved());

        dialog.fieldsView()->setCurrentIndex(dialog.fieldsView()->model()->index(0, 0));
        dialog.removeColumn();
        QCOMPARE(dialog.columns().first().name, QStringLiteral("Height"));
        QCOMPARE(dialog.fieldsView()->model()->rowCount(), 2);
        QVERIFY(dialog.columnRemoved());
    }

    void columnDialogOkAcceptsCancelRejects()
    {
        MedicalColumnDialog ok;
        ok.setColumns({});
        QCOMPARE(execClicking(ok, "okBtn"), int(QDialog::Accepted));
        MedicalColumnDialog cancel;
        cancel.setColumns({});
        QCOMPARE(execClicking(cancel, "cancelBtn"), int(QDialog::Rejected));
    }

    // A cell shows the typed value, else the imported text of the column's
    // category; an edit lands in the typed values only, and confirming the
    // shown text stores nothing.
    void fieldsModelPrefersTypedValues()
    {
        MedicalSchedule schedule;
        schedule.setCustomColumns({{QStringLiteral("Ward"), QString()}, {QStringLiteral("Result"), QStringLiteral("7")}},
                                  true);
        MedicalFieldsDialog dialog(&schedule);
        dialog.setCustomFieldValues({{QStringLiteral("Ward"), QStringLiteral("A")}});
        QVERIFY(!dialog.model());
        dialog.setImportedFieldValues({{QStringLiteral("7"), QStringLiteral("positive")}});
        MedicalFieldsModel *model = dialog.model();
        QVERIFY(model);
        QCOMPARE(dialog.tableView()->model(), model);
        QCOMPARE(model->rowCount(), 2);
        QCOMPARE(model->columnCount(), 1);
        QCOMPARE(model->headerData(1, Qt::Vertical).toString(), QStringLiteral("Result"));
        QCOMPARE(model->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Value"));
        QCOMPARE(model->index(0, 0).data().toString(), QStringLiteral("A"));
        QCOMPARE(model->index(1, 0).data().toString(), QStringLiteral("positive"));

        QVERIFY(model->setData(model->index(1, 0), QStringLiteral("positive")));
        QVERIFY(!dialog.customFieldValues().contains(QStringLiteral("Result")));
        QVERIFY(model->setData(model->index(1, 0), QStringLiteral("negative")));
        QCOMPARE(dialog.customFieldValues().value(QStringLiteral("Result")), QStringLiteral("negative"));
        QCOMPARE(model->index(1, 0).data().toString(), QStringLiteral("negative"));
        QVERIFY(!model->setData(model->index(0, 0), QStringLiteral("x"), Qt::DecorationRole));
        QCOMPARE(schedule.rowCount(), 0);
    }

    // "New field" replaces the table's rows and sets the flags for good;
    // a cancelled column editor changes nothing.
    void fieldsDialogNewField()
    {
        MedicalSchedule schedule;
        schedule.setCustomColumns({{QStringLiteral("Ward"), QString()}}, true);
        MedicalFieldsDialog dialog(&schedule);
        bool answer = false;
        dialog.setColumnEditor([&](QVector<Column> &columns, bool &removed) {
            if (!answer)
                return false;
            columns = {{QStringLiteral("Bed"), QString()}};
            removed = true;
            return true;
        });
        dialog.newField(); // before the model: nothing
        dialog.setCustomFieldValues({});
        dialog.setImportedFieldValues({});
        dialog.newField();
        QVERIFY(!dialog.columnsChanged());
        answer = true;
        dialog.newField();
        QVERIFY(dialog.columnsChanged());
        QVERIFY(dialog.columnRemoved());
        QCOMPARE(dialog.columns(), (QVector<Column>{{QStringLiteral("Bed"), QString()}}));
        QCOMPARE(dialog.model()->headerData(0, Qt::Vertical).toString(), QStringLiteral("Bed"));
        QCOMPARE(schedule.customColumns().first().name, QStringLiteral("Ward"));
    }

    // Given an existing record, when it is loaded, edited and saved, then
    // the record holds the form and column changes made under "Custom
    // fields" reach the schedule only then.
    void recordDialogLoadsAndSaves()
    {
        MedicalSchedule schedule;
        schedule.setCustomColumns({{QStringLiteral("Ward"), QString()}}, true);
        MedicalRecord record;
        record.patientName = QStringLiteral("Ann Lee");
        record.patientSex = 0;
        record.customFieldValues.insert(QStringLiteral("Ward"), QStringLiteral("A"));
        MedicalRecordDialog dialog(&schedule);
        QCOMPARE(dialog.okButton()->text(), QStringLiteral("Add"));
        dialog.setEditMode();
        QCOMPARE(dialog.okButton()->text(), QStringLiteral("Edit"));
        QCOMPARE(dialog.cancelButton()->text(), QStringLiteral("Close"));
        dialog.loadRecord(&record);
        QCOMPARE(dialog.nameBox()->text(), QStringLiteral("Ann Lee"));
        QVERIFY(dialog.femaleButton()->isChecked());

        dialog.setFieldsEditor([](QVector<Column> &columns, QMap<QString, QString> &values,
                                  const QMap<QString, QString> &, bool &changed, bool &removed) {
            values.insert(QStringLiteral("Bed"), QStringLiteral("4"));
            columns = {{QStringLiteral("Bed"), QString()}};
            changed = true;
            removed = true;
            return true;
        });
        dialog.editCustomFields();
        dialog.nameBox()->setText(QStringLiteral("Ann Smith"));
        dialog.maleButton()->setChecked(true);
        QCOMPARE(record.patientName, QStringLiteral("Ann Lee"));
        QCOMPARE(schedule.customColumns().first().name, QStringLiteral("Ward"));

        dialog.saveRecord(&record);
        QCOMPARE(record.patientName, QStringLiteral("Ann Smith"));
        QCOMPARE(record.patientSex, 1);
        QCOMPARE(record.customFieldValues.value(QStringLiteral("Bed")), QStringLiteral("4"));
        QCOMPARE(schedule.customColumns(), (QVector<Column>{{QStringLiteral("Bed"), QString()}}));
    }

    void recordDialogNewRecordKeepsUnknownSex()
    {
        MedicalRecordDialog dialog(nullptr);
        MedicalRecord record;
        dialog.setRecord(&record);
        QVERIFY(!dialog.femaleButton()->isChecked() && !dialog.maleButton()->isChecked());
        dialog.nameBox()->setText(QStringLiteral("New Patient"));
        QCOMPARE(execClicking(dialog, "okBtn"), int(QDialog::Accepted));
        dialog.saveRecord(&record);
        QCOMPARE(record.patientName, QStringLiteral("New Patient"));
        QCOMPARE(record.patientSex, 2);
    }
};

QTEST_MAIN(TestMedicalDialogs)
#include "TestMedicalDialogs.moc"
