/*
 * Shows one picture layer as a stack of five image views and lets the panels edit its render
 * model. The setters write a value to the model, have it rebuild the derived picture where needed
 * and put the result into the matching view; setRenderModel does this for the whole layer at once.
 * updateRenderFrame places the stack from m_trans, or from m_liveBase while a live transform holds
 * the pictures still. Between beginFilterPreview and endFilterPreview filters can run on a reduced
 * copy, and the full picture is rendered at the end if a preview was shown.
 */
#include <editor/EditImageRenderView.h>

#include <editor/EditorScale.h>

#include <panels/ImageFilter.h>

#include <foundation/ImageUtilities.h>

#include <gfx/Context.h>
#include <gfx/Image.h>

#include <algorithm>
#include <cmath>

namespace editor {

namespace {

std::shared_ptr<gfx::Image> mirrored(const std::shared_ptr<gfx::Image>& image, bool flip) {
    if (!image || !flip)
        return image;
    return image->withScale(image->scale(), gfx::Image::Orientation::UpMirrored);
}

// Taken from pixels and the editor's scale, not the picture's own: 600 by 400 pixels at scale 2
// give 300 by 200.
gfx::Size pointSize(const gfx::Image& image) {
    const double scale = editorScale();
    return {image.pixelWidth() / scale, image.pixelHeight() / scale};
}

// Bevel first, then the shadow's shift, then the layer's transform, so bevel and shift are in the
// layer's own axes and turn and scale with it.
gfx::AffineTransform shadowPlacement(const EditRenderModel& model, const gfx::AffineTransform& trans) {
    return model.bevelTransform.concatenating(model.translationTransform).concatenating(trans);
}

} // namespace

void EditImageRenderView::initialize() {
    EditRenderView::initialize();
    m_imageView = ui::make<ui::ImageView>();
    m_borderImageView = ui::make<ui::ImageView>();
    m_shadowImageView = ui::make<ui::ImageView>();
    m_imageMaskView = ui::make<ui::ImageView>();
    m_borderMaskView = ui::make<ui::ImageView>();
    // Later subviews lie on top: the shadow is at the bottom, the picture above its border, the
    // picture's mask on top.
    addSubview(m_shadowImageView);
    addSubview(m_borderImageView);
    addSubview(m_borderMaskView);
    addSubview(m_imageView);
    addSubview(m_imageMaskView);
}

void EditImageRenderView::layoutSubviews() {
    EditRenderView::layoutSubviews();
    updateRenderFrame();
}

void EditImageRenderView::setTrans(const gfx::AffineTransform& trans) {
    EditRenderView::setTrans(trans);
    if (m_editRenderModel)
        m_editRenderModel->transform = trans;
    updateRenderFrame();
}

// The smaller ratio lets the whole picture fit: 300 by 200 points into 150 by 150 gives min(0.5,
// 0.75) = 0.5. Without a picture, or with an empty one, the scale is 1.
double EditImageRenderView::fitScale(double width, double height) const {
    if (!m_editRenderModel || !m_editRenderModel->thumbnailImage())
        return 1;
    const auto size = pointSize(*m_editRenderModel->thumbnailImage());
    if (size.width <= 0 || size.height <= 0)
        return 1;
    return std::min(width / size.width, height / size.height);
}

void EditImageRenderView::setRenderModel(std::shared_ptr<EditRenderModel> model) {
    if (!model)
        return;
    setTrans(model->transform);
    m_editRenderModel = std::move(model);
    // A preview belongs to the layer it was begun on; left in place, showImages would show it for
    // the new one.
    m_filterPreviewSource = nullptr;
    m_filterPreviewImage = nullptr;
    auto& layer = *m_editRenderModel;
    layer.updateFilteredImage();
    // The border is rebuilt before the shadow, whose silhouette includes it.
    layer.updateBorder(layer.borderStyle, layer.borderColors, layer.borderWidth);
    layer.updateShadow(true);
    setAlpha(layer.opacity);
    showImages();
    updateRenderFrame();
}

void EditImageRenderView::setIsFlip(bool isFlip) {
    if (m_editRenderModel)
        m_editRenderModel->isFlip = isFlip;
    showImages();
}

void EditImageRenderView::showImages() {
    if (!m_editRenderModel) {
        for (const auto* view :
             {&m_imageView, &m_imageMaskView, &m_borderImageView, &m_borderMaskView, &m_shadowImageView})
            (*view)->setImage(nullptr);
        return;
    }
    const auto& layer = *m_editRenderModel;
    // A running preview takes the place of the full picture. Picture and border are mirrored here;
    // the masks and the shadow go in as the model gives them.
    m_imageView->setImage(
        mirrored(m_filterPreviewImage ? m_filterPreviewImage : layer.hdImage(), layer.isFlip));
    m_imageMaskView->setImage(layer.imageMaskImage());
    m_borderImageView->setImage(mirrored(layer.borderImage(), layer.isFlip));
    m_borderMaskView->setImage(layer.borderMaskImage());
    m_shadowImageView->setImage(layer.shadowDisplayImage());
}

void EditImageRenderView::updateRenderFrame() {
    if (!m_editRenderModel || !m_editRenderModel->thumbnailImage())
        return;
    const auto& layer = *m_editRenderModel;
    const auto viewBounds = bounds();
    const gfx::Point centre{viewBounds.x() + viewBounds.width() / 2,
                            viewBounds.y() + viewBounds.height() / 2};
    const auto imageSize = pointSize(*layer.thumbnailImage());
    // Border, border mask and shadow use the extended thumbnail's size; without one they fall back
    // to the plain size.
    const auto extended =
        layer.thumbnailImageWithExtension() ? layer.thumbnailImageWithExtension() : layer.thumbnailImage();
    const auto extendedSize = pointSize(*extended);
    // The pictures stay where a live transform found them; this view turns and scales them about the
    // same centre: a picture under P shown through this view's V sits under P then V, so V = P⁻¹ then T.
    const gfx::AffineTransform placed = m_liveBase ? *m_liveBase : m_trans;
    // Held at scale 2 when the live transform began and now at 3, the view gets 1.5 and the
    // pictures keep 2. Outside a live transform the view is at identity and the pictures carry all
    // of m_trans.
    setTransform(m_liveBase ? m_liveBase->inverted().concatenating(m_trans)
                            : gfx::AffineTransform::identity());
    for (const auto* view : {&m_imageView, &m_imageMaskView}) {
        (*view)->setBounds({{0, 0}, imageSize});
        (*view)->setCenter(centre);
        (*view)->setTransform(placed);
    }
    for (const auto* view : {&m_borderImageView, &m_borderMaskView, &m_shadowImageView}) {
        (*view)->setBounds({{0, 0}, extendedSize});
        (*view)->setCenter(centre);
    }
    m_borderImageView->setTransform(placed);
    m_borderMaskView->setTransform(placed);
    // The shadow's own placement only: set to the pictures' first, it would change in every call.
    updateShadowTransform();
    // For an even scale s at angle r, a is s cos r and c is -s sin r, so hypot gives s whatever
    // the turn: scale 2 at 90 degrees has a = 0, c = -2 and yields 2.
    const double sx = std::hypot(m_trans.a, m_trans.c);
    const double sy = std::hypot(m_trans.b, m_trans.d);
    m_renderBounds = {0, 0, extendedSize.width * sx, extendedSize.height * sy};
    // m_renderBounds is the upright size after scaling, while this is the box around the turned
    // picture in the view's own coordinates. During a live transform it stays at the held
    // position, and converting it through this view adds the rest.
    m_renderFrame = m_borderImageView->frame();
}

void EditImageRenderView::updateShadowTransform() {
    if (m_editRenderModel)
        m_shadowImageView->setTransform(
            shadowPlacement(*m_editRenderModel, m_liveBase ? *m_liveBase : m_trans));
}

void EditImageRenderView::drawIn(gfx::Context& context) const {
    if (m_editRenderModel)
        m_editRenderModel->drawOnCanvas(context, bounds().size);
}

// Colours leave the outline's shape alone, so their setter passes false and keeps the shadow; the
// style and width setters pass true.
void EditImageRenderView::refreshBorder(bool rebuildShadow) {
    if (!m_editRenderModel) {
        m_borderImageView->setImage(nullptr);
        m_borderMaskView->setImage(nullptr);
        if (rebuildShadow)
            m_shadowImageView->setImage(nullptr);
        return;
    }
    auto& layer = *m_editRenderModel;
    layer.updateBorder(layer.borderStyle, layer.borderColors, layer.borderWidth);
    m_borderImageView->setImage(mirrored(layer.borderImage(), layer.isFlip));
    m_borderMaskView->setImage(layer.borderMaskImage());
    if (rebuildShadow) {
        // The outline is part of the shadow's silhouette.
        layer.updateShadow(true);
        m_shadowImageView->setImage(layer.shadowDisplayImage());
    }
}

void EditImageRenderView::setBorder(ui::View*, panels::BorderStyle style,
                                    const std::vector<gfx::Color>& colors, double width) {
    if (m_editRenderModel) {
        m_editRenderModel->borderStyle = style;
        m_editRenderModel->borderWidth = width;
        m_editRenderModel->borderColors = colors;
    }
    refreshBorder(true);
}

void EditImageRenderView::setBorderWidth(ui::View*, double width) {
    if (m_editRenderModel)
        m_editRenderModel->borderWidth = width;
    refreshBorder(true);
}

void EditImageRenderView::setBorderColors(ui::View*, const std::vector<gfx::Color>& colors) {
    if (m_editRenderModel)
        m_editRenderModel->borderColors = colors;
    refreshBorder(false);
}

double EditImageRenderView::borderWidth(ui::View*) const {
    return m_editRenderModel ? m_editRenderModel->borderWidth : 0;
}

panels::BorderStyle EditImageRenderView::borderStyle(ui::View*) const {
    return m_editRenderModel ? m_editRenderModel->borderStyle : panels::BorderStyle::clear;
}

std::vector<gfx::Color> EditImageRenderView::borderColors(ui::View*) const {
    return m_editRenderModel ? m_editRenderModel->borderColors : std::vector<gfx::Color>{};
}

void EditImageRenderView::setShadowColor(ui::View*, std::optional<gfx::Color> color) {
    if (!m_editRenderModel) {
        m_shadowImageView->setImage(nullptr);
        return;
    }
    m_editRenderModel->shadowColor = color;
    m_editRenderModel->resetShadowIfNeeded();
    m_editRenderModel->updateShadow(false);
    m_shadowImageView->setImage(m_editRenderModel->shadowDisplayImage());
    updateShadowTransform();
}

void EditImageRenderView::setShadowDegree(ui::View*, double degree) {
    if (!m_editRenderModel)
        return;
    // The degree needs no updateShadow; asking the model for the display picture again is enough.
    m_editRenderModel->shadowDegree = degree;
    m_shadowImageView->setImage(m_editRenderModel->shadowDisplayImage());
}

void EditImageRenderView::setShadowBlur(ui::View*, double blur) {
    if (!m_editRenderModel)
        return;
    m_editRenderModel->shadowBlur = blur;
    m_editRenderModel->updateShadow(false);
    m_shadowImageView->setImage(m_editRenderModel->shadowDisplayImage());
}

// Turns a drag from the view's axes back into the layer's, so the shadow follows the finger on a
// turned layer: at 90 degrees a drag of (10, 0) becomes (0, -10), which the layer's turn maps back
// to (10, 0). The layer's scale is not divided out. The caller must have checked that a model is
// set.
gfx::Point EditImageRenderView::layerStep(double dx, double dy) const {
    const auto& transform = m_editRenderModel->transform;
    const double angle = std::atan2(static_cast<float>(transform.b), static_cast<float>(transform.a));
    return {dx * std::cos(angle) + dy * std::sin(angle), dy * std::cos(angle) - dx * std::sin(angle)};
}

void EditImageRenderView::moveShadow(ui::View*, double dx, double dy) {
    if (!m_editRenderModel)
        return;
    const auto step = layerStep(dx, dy);
    m_editRenderModel->translationTransform =
        m_editRenderModel->translationTransform.translatedBy(step.x, step.y);
    updateShadowTransform();
}

void EditImageRenderView::moveShadow3D(ui::View*, double dx, double dy) {
    if (!m_editRenderModel || !m_editRenderModel->thumbnailImageWithExtension())
        return;
    const auto step = layerStep(dx, dy);
    auto& bevel = m_editRenderModel->bevelTransform;
    // Half the step goes into tx and ty because the top edge moves by twice that. With height 100
    // and a first step of (20, 0), tx is 10 and the skew -0.2: at the top, y = -50, x shifts by 10
    // + 10 = 20; at the bottom, y = 50, by -10 + 10 = 0.
    const double tx = bevel.tx + step.x / 2;
    const double ty = bevel.ty + step.y / 2;
    const double height = pointSize(*m_editRenderModel->thumbnailImageWithExtension()).height;
    // Keeps the bottom edge in place and moves the top edge by (2 tx, 2 ty): a shadow cast on a floor.
    bevel = {1, 0, -2 * tx / height, 1 - 2 * ty / height, tx, ty};
    updateShadowTransform();
}

std::optional<gfx::Color> EditImageRenderView::shadowColor(ui::View*) const {
    return m_editRenderModel ? m_editRenderModel->shadowColor : std::nullopt;
}

double EditImageRenderView::shadowDegree(ui::View*) const {
    return m_editRenderModel ? m_editRenderModel->shadowDegree : 0.3;
}

double EditImageRenderView::shadowBlur(ui::View*) const {
    return m_editRenderModel ? m_editRenderModel->shadowBlur : 0.5;
}

void EditImageRenderView::setOpacity(ui::View*, double opacity) {
    if (m_editRenderModel)
        m_editRenderModel->opacity = opacity;
    setAlpha(opacity);
}

double EditImageRenderView::opacity(ui::View*) const {
    return m_editRenderModel ? m_editRenderModel->opacity : 1;
}

void EditImageRenderView::setFilter(ui::View*, const std::optional<panels::EditFilter>& filter,
                                    const std::optional<panels::AdjustParams>& adjust) {
    if (!m_editRenderModel) {
        m_imageView->setImage(nullptr);
        return;
    }
    auto& layer = *m_editRenderModel;
    if (filter == layer.filter && adjust == layer.adjust)
        return;
    if (!m_filterPreviewSource) {
        m_imageView->setImage(layer.setFilter(filter, adjust));
        return;
    }
    // hdImage stays as it was until the preview ends.
    layer.filter = filter;
    layer.adjust = adjust;
    // Kept in a member because showImages prefers it to hdImage while the preview runs, and
    // because its presence tells endFilterPreview that a full render is due.
    m_filterPreviewImage =
        panels::ImageFilter::convert(LayerFilter::filtered(m_filterPreviewSource, filter, adjust));
    m_imageView->setImage(mirrored(m_filterPreviewImage, layer.isFlip));
}

void EditImageRenderView::beginFilterPreview(ui::View*) {
    const auto& source = m_editRenderModel ? m_editRenderModel->gpuImage() : nullptr;
    if (!source || m_filterPreviewSource)
        return;
    // The picture's two edges as they reach the screen: position, scale and rotation of every view up.
    const auto size = m_imageView->bounds().size;
    const auto origin = m_imageView->convert(gfx::Point{0, 0}, nullptr);
    const auto across = m_imageView->convert(gfx::Point{size.width, 0}, nullptr);
    const auto down = m_imageView->convert(gfx::Point{0, size.height}, nullptr);
    const double scale = editorScale();
    const double screenWidth = std::hypot(across.x - origin.x, across.y - origin.y) * scale;
    const double screenHeight = std::hypot(down.x - origin.x, down.y - origin.y) * scale;
    // The larger ratio leaves neither side with fewer pixels than the screen shows. A 4000 by 3000
    // picture covering 1000 by 750 screen pixels gives 0.25 and a 1000 by 750 copy.
    const double factor = std::max(screenWidth / source->pixelWidth(), screenHeight / source->pixelHeight());
    // A layer shown at full size or larger keeps rendering the full picture.
    if (!(factor > 0) || factor >= 1)
        return;
    // Rounded up and at least one pixel, so a very thin picture does not become empty.
    const gfx::Size reduced{std::max(1.0, std::ceil(source->pixelWidth() * factor)),
                            std::max(1.0, std::ceil(source->pixelHeight() * factor))};
    auto copy = foundation::ImageUtilities::resized(*source, reduced, 1);
    // If resizing fails the full picture is used, and the preview still runs.
    m_filterPreviewSource = copy ? copy->converted(gfx::Image::Format::RGBA8) : source;
}

std::shared_ptr<gfx::Image> EditImageRenderView::filterInputImage(ui::View*) const {
    if (m_filterPreviewSource)
        return m_filterPreviewSource;
    return m_editRenderModel ? m_editRenderModel->gpuImage() : nullptr;
}

void EditImageRenderView::endFilterPreview() {
    m_filterPreviewSource = nullptr;
    if (!m_filterPreviewImage)
        return;
    // Cleared before showImages, which would otherwise prefer it; the model then renders the full
    // picture with the settings chosen during the preview.
    m_filterPreviewImage = nullptr;
    if (m_editRenderModel)
        m_editRenderModel->updateFilteredImage();
    showImages();
}

EditImageRenderView::FilterAndAdjust EditImageRenderView::filterAndAdjust(ui::View*) const {
    if (!m_editRenderModel)
        return {};
    return {m_editRenderModel->filter, m_editRenderModel->adjust};
}

} // namespace editor
