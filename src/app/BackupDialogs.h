#pragma once

#include <QDialog>
#include <QString>

class QLineEdit;
class QPushButton;
class QToolButton;

namespace store {
class TDm_Sqlite;
}

namespace app {

// The file filter of both dialogs: the label names database files, the
// pattern lets every file through (backups carry no extension).
QString backupFileFilter();

// What the backup says when the database it copied fails its check: the copy
// is kept, as it is.
QString backupOfDamagedDatabaseMessage();

// Saves a copy of the whole database file under a name the user picks.
class TFrm_data_bak : public QDialog {
    Q_OBJECT
public:
    static constexpr int kWidth = 400;
    static constexpr int kHeight = 200;

    TFrm_data_bak(store::TDm_Sqlite *dm, QWidget *parent);
    ~TFrm_data_bak() override;

    QLineEdit *Edit1 = nullptr;
    QToolButton *btnBrowse = nullptr;
    QPushButton *btnOK = nullptr;
    QPushButton *btnCancel = nullptr;

    void btnBrowseClick();
    void btnOKClick();
    void btnCancelClick();

    // The file name last confirmed in the save dialog.
    QString chosenFile() const { return m_fileName; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    store::TDm_Sqlite *m_dm;
    QString m_fileName;
};

// Puts a backup back in place of the database.
class TFrm_data_huiF : public QDialog {
    Q_OBJECT
public:
    static constexpr int kWidth = 398;
    static constexpr int kHeight = 199;

    TFrm_data_huiF(store::TDm_Sqlite *dm, QWidget *parent);
    ~TFrm_data_huiF() override;

    QLineEdit *Edit1 = nullptr;
    QToolButton *btnBrowse = nullptr;
    QPushButton *btnOK = nullptr;
    QPushButton *btnCancel = nullptr;

    void btnBrowseClick();
    void btnOKClick();
    void btnCancelClick();

    // The backup last chosen with the browse button (and accepted), where
    // the next browse starts. A restore puts back the file the edit field
    // names, browsed or typed.
    QString chosenFile() const { return m_fileName; }

Q_SIGNALS:
    // The data module was reopened on the restored file.
    void restored();

protected:
    void showEvent(QShowEvent *event) override;

private:
    store::TDm_Sqlite *m_dm;
    QString m_fileName;
};

// Created on first use, then kept for the run, so both remember their
// choice between showings.
extern TFrm_data_bak *Frm_data_bak;
extern TFrm_data_huiF *Frm_data_huiF;

} // namespace app
