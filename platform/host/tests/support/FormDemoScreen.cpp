/*
 * Shows a list of names that can be deleted one at a time after a question. The vector of names is
 * the single source for the table: Rows reads it on each request, and a deletion changes it first
 * and then reloads the table. The alert's handlers run later, so they hold the screen weakly and
 * record each answer in the log.
 */
#include "FormDemoScreen.h"

#include <ui/AlertAction.h>
#include <ui/AlertController.h>
#include <ui/Button.h>
#include <ui/ControlEvent.h>
#include <ui/ControlState.h>
#include <ui/IndexPath.h>
#include <ui/Label.h>
#include <ui/Layer.h>
#include <ui/TableView.h>
#include <ui/TableViewCell.h>
#include <ui/TableViewDataSource.h>
#include <ui/TableViewDelegate.h>
#include <ui/TextField.h>
#include <ui/View.h>

namespace {

class NameCell : public ui::TableViewCell {
public:
    using ui::TableViewCell::TableViewCell;
    std::shared_ptr<ui::Label> name;

protected:
    // The base class sets itself up first, then the label goes into the content view, so name
    // exists before cellForRow writes to it.
    void initialize() override {
        ui::TableViewCell::initialize();
        auto selected = ui::make<ui::View>();
        selected->setBackgroundColor(gfx::Color::rgb(0.75, 0.85, 1));
        setSelectedBackgroundView(selected);
        name = ui::make<ui::Label>();
        name->setFont(gfx::Font::systemFont(17));
        contentView()->addSubview(name);
    }
    void layoutSubviews() override {
        ui::TableViewCell::layoutSubviews();
        name->setFrame(contentView()->bounds().insetBy(16, 0));
    }
};

} // namespace

class FormDemoScreen::Rows : public ui::TableViewDataSource, public ui::TableViewDelegate {
public:
    // Holds a plain reference, as the screen owns this object through m_rows; a shared pointer
    // back would keep both alive.
    explicit Rows(FormDemoScreen& screen) : m_screen(screen) {}

    int numberOfRowsInSection(ui::TableView&, int) override { return int(m_screen.names.size()); }
    std::shared_ptr<ui::TableViewCell> cellForRow(ui::TableView& table, const ui::IndexPath& path) override {
        // The identifier must match the one registered in viewDidLoad. A cell of another type
        // gives null here, and null is then returned.
        auto cell = std::dynamic_pointer_cast<NameCell>(table.dequeueReusableCell("name", path));
        if (cell)
            cell->name->setText(m_screen.names.at(std::size_t(path.item)));
        return cell;
    }

private:
    FormDemoScreen& m_screen;
};

FormDemoScreen::FormDemoScreen() {
    for (int i = 1; i <= 30; ++i)
        names.push_back("Photo " + std::to_string(i));
}

FormDemoScreen::~FormDemoScreen() = default;

// Null when nothing is presented or when the presented controller is not an alert.
ui::AlertController* FormDemoScreen::alert() const {
    return dynamic_cast<ui::AlertController*>(presentedViewController());
}

// Creates the controls, so field(), deleteButton() and list() may be used only after this has run.
void FormDemoScreen::viewDidLoad() {
    ui::ViewController::viewDidLoad();
    auto& root = *view();
    root.setBackgroundColor(gfx::Color::rgb(0.95, 0.95, 0.97));

    m_field = ui::make<ui::TextField>(gfx::Rect{16, 60, 258, 44});
    m_field->setBackgroundColor(gfx::Color::white());
    m_field->layer()->setCornerRadius(8);
    m_field->setPlaceholder("Album name");
    root.addSubview(m_field);

    m_delete = ui::make<ui::Button>(gfx::Rect{286, 60, 88, 44});
    m_delete->setBackgroundColor(gfx::Color::rgb(0.9, 0.2, 0.2));
    m_delete->layer()->setCornerRadius(8);
    m_delete->setTitle("Delete", ui::ControlState::Normal);
    m_delete->setTitleColor(gfx::Color::white(), ui::ControlState::Normal);
    m_delete->addTarget(*this, &FormDemoScreen::askToDelete, ui::ControlEvent::TouchUpInside);
    root.addSubview(m_delete);

    // The table fills the 724 points below listTop; 30 rows of 44 points need 1320, so the list
    // has to scroll.
    m_list = ui::make<ui::TableView>(gfx::Rect{0, listTop, 390, 844 - listTop});
    m_list->setBackgroundColor(gfx::Color::white());
    m_list->setRowHeight(rowHeight);
    m_list->registerCellClass<NameCell>("name");
    m_rows = std::make_shared<Rows>(*this);
    m_list->setDataSource(m_rows);
    m_list->setDelegate(m_rows);
    root.addSubview(m_list);
}

// Does nothing without a selected row. With row 2 selected in the initial list, the question reads
// "Delete Photo 3?".
void FormDemoScreen::askToDelete() {
    auto selected = m_list->indexPathForSelectedRow();
    if (!selected)
        return;
    auto question = ui::make<ui::AlertController>("Delete " + names.at(std::size_t(selected->item)) + "?",
                                                  "It cannot be undone.");
    std::weak_ptr<FormDemoScreen> weak = weakAs<FormDemoScreen>();
    // The row is fixed when the question is asked, so a later change of selection does not alter
    // what is deleted.
    int row = selected->item;
    question->addAction(
        ui::AlertAction::make("Cancel", ui::AlertAction::Style::Cancel, [weak](ui::AlertAction&) {
            if (auto self = weak.lock())
                self->log.push_back("cancel");
        }));
    question->addAction(
        ui::AlertAction::make("Delete", ui::AlertAction::Style::Destructive, [weak, row](ui::AlertAction&) {
            auto self = weak.lock();
            if (!self)
                return;
            // Logged before the names change, and the text depends on whether a controller is
            // still presented at this moment.
            self->log.push_back(self->presentedViewController() ? "delete while shown" : "delete");
            self->names.erase(self->names.begin() + row);
            // Must follow the erase: the table takes its row count and texts from names.
            self->m_list->reloadData();
        }));
    present(question, true);
}
