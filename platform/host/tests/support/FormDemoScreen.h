#pragma once

#include <ui/Forward.h>
#include <ui/ViewController.h>

#include <memory>
#include <string>
#include <vector>

// A screen of everyday controls: a text field and a Delete button on top of a
// list of photo names. Tapping a row selects it; Delete asks in an alert and,
// once the alert has gone, removes the selected row. Used by the headless and
// the SDL host tests. Create with ui::make<FormDemoScreen>().
class FormDemoScreen : public ui::ViewController {
public:
    FormDemoScreen();
    ~FormDemoScreen() override;

    static constexpr double listTop = 120;
    static constexpr double rowHeight = 44;

    std::vector<std::string> names;
    // Alert answers in the order given; "delete" notes whether the alert was
    // still on screen when its handler ran.
    std::vector<std::string> log;

    ui::TextField& field() const { return *m_field; }
    ui::Button& deleteButton() const { return *m_delete; }
    ui::TableView& list() const { return *m_list; }
    ui::AlertController* alert() const;

    void viewDidLoad() override;

private:
    class Rows;
    void askToDelete();

    std::shared_ptr<ui::TextField> m_field;
    std::shared_ptr<ui::Button> m_delete;
    std::shared_ptr<ui::TableView> m_list;
    std::shared_ptr<Rows> m_rows;
};
